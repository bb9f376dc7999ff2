#pragma once
// The attributes of an element as the SAX parser of the SCL import hands them over.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An attribute without a namespace prefix, as the parser hands it over.
struct SclAttribute {
    std::string_view name;
    std::string_view value;
};
// The attributes of an element, read in place from the parser's array (five pointers each:
// local name, prefix, namespace, value start and value end), so that an element whose
// attributes are not read costs nothing. A qualified attribute is not one of the schema's own,
// which carry no prefix, and is skipped. A value with a reference left in it is decoded when it
// is read.
class SclAttributeList {
public:
    SclAttributeList(const unsigned char** raw, int count) : m_raw(raw), m_count(count) {}
    class Iterator {
    public:
        Iterator(const SclAttributeList* owner, int index) : m_owner(owner), m_index(owner->NextPlain(index)) {}
        SclAttribute operator*() const { return m_owner->At(m_index); }
        Iterator& operator++()
        {
            m_index = m_owner->NextPlain(m_index + 1);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        const SclAttributeList* m_owner;
        int m_index;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, m_count); }

    // The value of the last attribute of that name: none when there is none.
    std::optional<std::string_view> Find(std::string_view name) const;
    // Each attribute whose name is one of `names` hands its value to `take` with the index of
    // its name, in the element's order.
    template <class Take>
    void ForEachOf(std::span<const std::string_view> names, Take take) const
    {
        for (int i = NextPlain(0); i < m_count; i = NextPlain(i + 1)) {
            const std::string_view name = NameAt(i);
            for (size_t n = 0; n < names.size(); ++n) {
                if (names[n].size() == name.size() && names[n][0] == name[0] && names[n] == name) {
                    take(n, Value(i));
                    break;
                }
            }
        }
    }

private:
    int NextPlain(int index) const;
    bool NameIs(int index, std::string_view name) const;
    std::string_view NameAt(int index) const;
    std::string_view Value(int index) const;
    SclAttribute At(int index) const;
    const unsigned char** m_raw;
    int m_count;
    mutable std::vector<std::unique_ptr<std::string>> m_decoded;  // the values read decoded
};

