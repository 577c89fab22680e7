#include "wt/import/vital_json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zembrik::dsp {
namespace {

// Builds the value tree from the parser's events. The library's own builder inserts each
// member through a search of the members before it, which makes an object of a few hundred
// thousand members take minutes; here members are appended in constant time.
class TreeBuilder {
public:
    Json root;

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
    bool string(Json::string_t& value) { return place(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }  // not produced by JSON text

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name)
    {
        Json::object_t& members = open_.back()->get_ref<Json::object_t&>();
        Json::object_t::Container& list = members;  // append without looking for the name
        list.emplace_back(std::move(name), nullptr);
        member_ = &list.back().second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    std::vector<Json*> open_;  // the arrays and objects being filled, innermost last
    Json* member_ = nullptr;   // where the value of the member just named goes

    // Puts a value where the parser is and returns where it now lives.
    Json* put(Json&& value)
    {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            Json::array_t& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool place(Json&& value)
    {
        put(std::move(value));
        return true;
    }

    bool open(Json::value_t type)
    {
        if (static_cast<int>(open_.size()) >= kMaxJsonDepth)
            return false;  // stops the parse: the document is refused
        open_.push_back(put(Json(type)));
        return true;
    }

    bool close()
    {
        open_.pop_back();
        return true;
    }
};

} // namespace

std::optional<Json> parseJsonDocument(std::span<const std::uint8_t> text)
{
    // The parser takes a NUL byte for the end of the text, which would let anything after it
    // pass; JSON text never holds one (not even inside a string), so it is refused here.
    if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end())
        return std::nullopt;
    TreeBuilder builder;
    // Strict: after the value only white space may follow. Comments are not JSON.
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder,
                                        nlohmann::detail::input_format_t::json, true, false);
    if (!parsed)
        return std::nullopt;
    return std::move(builder.root);
}

const Json* memberOf(const Json& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    const Json* found = nullptr;
    for (const auto& [name, member] : value.get_ref<const Json::object_t&>())
        if (name == key)
            found = &member;
    return found;
}

const Json::array_t* arrayMember(const Json& value, std::string_view key)
{
    const Json* member = memberOf(value, key);
    return member != nullptr && member->is_array() ? &member->get_ref<const Json::array_t&>() : nullptr;
}

} // namespace zembrik::dsp
