#pragma once
// One line of the arc-protection unit item: "n: A=addr W=version H=channels T=l/e L=l/e I=l/e
// P=l/e C=LIR SF=... SL=... P1=...". A reference is a list number and an entry number.

#include <optional>
#include <string>
#include <string_view>

struct ArcReference {
    int list = -1;
    int entry = -1;
};

struct ArcUnitLine {
    int number = 0;
    int address = 0;
    std::string version;
    int channels = 0;
    ArcReference type;
    ArcReference groupL;
    ArcReference groupI;
    ArcReference scheme;
    std::string flags; // "L" or "-", "I" or "-", "R" or "-"

    // A line holding ": A=", " W=", " H=" and a " T=" with two numbers; none otherwise.
    static std::optional<ArcUnitLine> Parse(std::string_view line);
    // The reference after `key` ("T=", "L=", ...), when it holds two numbers.
    static std::optional<ArcReference> ReferenceAfter(std::string_view line, std::string_view key);
};
