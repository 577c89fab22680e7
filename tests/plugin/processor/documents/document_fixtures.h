// Documents crafted to break JUCE's parsers, mutants of real documents, and a watchdog that
// ends the run when a reader does not return.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zembrik::test {

// Ends the program when a case of a run takes longer than the bound: a reader that hangs fails
// the run instead of stalling it. The bound is generous; it only tells a hang from slowness.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds perCase = std::chrono::seconds(60))
        : bound(perCase), watcher([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            stopping = true;
        }
        changed.notify_one();
        watcher.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // A new case starts (the one before has returned).
    void start(std::string what)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        current = std::move(what);
        deadline = std::chrono::steady_clock::now() + bound;
        ++cases;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold(mutex);
        while (!stopping) {
            const auto seen = cases;
            const auto until = deadline;
            changed.wait_until(hold, until, [&] { return stopping; });
            if (!stopping && cases == seen && std::chrono::steady_clock::now() >= until) {
                std::fprintf(stderr, "%s did not return within %d s\n", current.c_str(), static_cast<int>(bound.count()));
                std::abort();
            }
        }
    }

    const std::chrono::seconds bound;
    std::mutex mutex;
    std::condition_variable changed;
    std::string current = "the run";
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + bound;
    uint64_t cases = 0;
    bool stopping = false;
    std::thread watcher;
};

struct CraftedDocument {
    const char* what;
    std::string bytes;
};

inline std::string repeated(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// XML documents with the given root tag that JUCE's parser hangs on, crashes on, reads past
// the end of, that a value tree takes a block of any size from, or that stall the next save or
// write it larger than any reader reads; every reader must refuse them as malformed.
inline std::vector<CraftedDocument> craftedXml(const std::string& root)
{
    const std::string open = "<" + root + ">", close = "</" + root + ">";
    std::string attributes;
    for (int i = 0; i < 300; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    return {
        {"a processing instruction followed by text", open + "<?p?>x" + close},
        {"a processing instruction after a child", open + "<a/><?p?> text" + close},
        {"a processing instruction in a start tag", open + "<a <?p?> b=\"1\"/>" + close},
        {"fifty thousand levels", open + repeated("<a>", 50000) + repeated("</a>", 50000) + close},
        {"an entity read from a file the document type names",
         "<!DOCTYPE " + root + " SYSTEM \"/dev/zero\"><" + root + " a=\"&e;\"/>"},
        {"entities that expand into each other",
         "<!DOCTYPE " + root + " [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><" + root
             + " a=\"&b;\"/>"},
        {"an entity that holds elements",
         "<!DOCTYPE " + root + " [<!ENTITY e \"<a>&e;</a>\">]>" + open + "&e;" + close},
        {"a character cut short at the end", open + "\xf0\x90"},
        {"a character cut short at the end of a value", "<" + root + " a=\"\xf0\x90"},
        {"a document type inside the root", open + "<!DOCTYPE x>" + close},
        {"a comment never closed", open + "<!-- " + close},
        {"a value without quotes", "<" + root + " a=1/>"},
        {"an element cut short by a NUL", open + std::string(1, '\0') + "<a/>" + close},
        {"too many attributes", "<" + root + attributes + "/>"},
        {"larger than any document", "<" + root + " pad=\"" + std::string(9 * 1024 * 1024, 'x') + "\"/>"},
        {"a block that claims a negative size", "<" + root + " base64:zz=\"-1.AAAA\"/>"},
        {"a block of a child that claims 200 MB", open + "<a base64:zz=\"200000000.AAAA\"/>" + close},
        {"two million quotes, six times as many bytes written", "<" + root + " q='" + std::string(2000000, '"') + "'/>"},
        {"a million and a half empty children", open + repeated("<a/>", 1500000) + close},
    };
}

// A real document of the given root tag with one of the pieces added that JUCE's value trees
// crash or stall on, or that make the next save larger than any reader reads.
inline std::vector<CraftedDocument> craftedFromReal(const std::string& real, const std::string& root)
{
    const size_t afterRootName = real.find("<" + root) + 1 + root.size();
    const size_t afterParamName = real.find("<PARAM") + 6;
    const size_t beforeRootEnd = real.rfind("</" + root);
    const auto with = [&real](size_t at, const std::string& piece) {
        std::string copy = real;
        copy.insert(at, piece);
        return copy;
    };
    return {
        {"a block of the root that claims a negative size", with(afterRootName, " base64:zz=\"-1.AAAA\"")},
        {"a block of a parameter that claims a negative size", with(afterParamName, " base64:zz=\"-1.AAAA\"")},
        {"a block that claims 200 MB", with(afterRootName, " base64:zz=\"200000000.AAAA\"")},
        {"two million quotes", with(afterRootName, " q='" + std::string(2000000, '"') + "'")},
        {"a million and a half empty children", with(beforeRootEnd, repeated("<a/>", 1500000))},
    };
}

// JSON texts that JUCE's parser descends too deep into or reads past the end of.
inline std::vector<CraftedDocument> craftedJson()
{
    return {
        {"a single-quoted string before deep nesting", "['\"', " + repeated("[", 300000)},
        {"a double-quoted string before deep nesting", "[\"'\", " + repeated("[", 300000)},
        {"deep objects", repeated("{\"a\":", 100000)},
        {"a character cut short at the end", "{\"Classes\": [{\"Name\": \"\xf0\x90"},
        {"a string never closed", "{\"Factory Info\": {\"Vendor\": 'Acme}}"},
    };
}

// Writes the bytes as the file, its folder made first (without JUCE's flush to the disk, which
// would make a fuzz run wait on the disk).
inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    std::ofstream out;
    if (file.getParentDirectory().createDirectory())
        out.open(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("could not write " + file.getFullPathName().toStdString());
}

// A state block as copyXmlToBinary lays it out (a magic number, the text's length, the text
// and a NUL) around any text.
inline juce::MemoryBlock stateBlockOf(const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// Pieces of markup, entities and bytes that broke parsers before, for mutants of documents.
inline const std::vector<std::string>& documentVocabulary()
{
    static const std::vector<std::string> pieces = {
        "<", ">", "/>", "</", "\"", "'", "=", "&", "&amp;", "&#0;", "&#x110000;", "&e;", "<?p?>", "<!--",
        "-->", "<![CDATA[", "]]>", "<!DOCTYPE a [<!ENTITY e \"<b>&e;</b>\">]>", "<a>", "</a>",
        " value=\"2\"", " value=\"0.5junk\"", "<PARAM id=\"glide\" value=\"3\"/>", "\xf0\x90", "\xc0\x80",
        std::string(1, '\0'), "[", "]", "{", "}", "\\", "1e999", "nan", " base64:zz=\"-1.AAAA\"",
        " base64:zz=\"200000000.AAAA\"", std::string(64, '"'), "<a/><a/><a/><a/><a/><a/><a/><a/>",
    };
    return pieces;
}

} // namespace zembrik::test
