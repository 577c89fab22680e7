// Bounded random mutation for the fuzz runs over untrusted files and documents: from a fixed
// seed, so that every run is the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zembrik::test {

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // One to four edits: flipped bits, overwritten, inserted, removed or repeated ranges, and
    // pieces of the format's own vocabulary dropped in. Bytes is a std::vector<std::uint8_t>
    // or a std::string.
    template <typename Bytes>
    Bytes mutate(Bytes bytes, const std::vector<std::string>& vocabulary)
    {
        using Byte = typename Bytes::value_type;
        const int edits = pick(1, 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = bytes.empty() ? 0 : static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1));
            const std::size_t length = std::min<std::size_t>(bytes.size() - at, static_cast<std::size_t>(pick(1, 16)));
            switch (pick(0, 5)) {
            case 0:
                if (!bytes.empty())
                    bytes[at] = static_cast<Byte>(static_cast<std::uint8_t>(bytes[at]) ^ (1u << pick(0, 7)));
                break;
            case 1:
                for (std::size_t i = at; i < at + length; ++i)
                    bytes[i] = static_cast<Byte>(pick(0, 255));
                break;
            case 2:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                break;
            case 3: {
                const Bytes copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
                break;
            }
            case 4: {
                const std::string& word = vocabulary[static_cast<std::size_t>(pick(0, static_cast<int>(vocabulary.size()) - 1))];
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), word.begin(), word.end());
                break;
            }
            default:
                bytes.resize(at);
                break;
            }
        }
        return bytes;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::mt19937 random_;
};

} // namespace zembrik::test
