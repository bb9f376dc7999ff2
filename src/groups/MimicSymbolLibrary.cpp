#include "groups/MimicSymbolLibrary.h"

namespace {

// Library symbols show themselves: their main element and object parts have the kind byte 1.
constexpr int kLibraryKind = 1;

std::unique_ptr<CMimicItem> BuildElement(const MimicSymbolTemplate& record)
{
    if (record.code != 0) {
        auto glyph = std::make_unique<CMimicItem>(record.dx, record.dy, record.code);
        glyph->required = record.role == kMimicRoleRequired;
        return glyph;
    }
    auto part = std::make_unique<CMimicObject>();
    part->x = static_cast<int8_t>(record.dx);
    part->y = static_cast<int8_t>(record.dy);
    part->kind = kLibraryKind;
    part->states = {record.states[0], record.states[1], record.states[2], 0};
    part->required = record.role == kMimicRoleRequired;
    return part;
}

} // namespace

CMimicSymbolLibrary::CMimicSymbolLibrary()
{
    for (int i = 0; i < kMimicSymbolCount; ++i)
        m_symbols[static_cast<std::size_t>(i)] = BuildSymbol(MimicSymbolTemplateRecords(i));
}

std::unique_ptr<CMimicObject> CMimicSymbolLibrary::BuildSymbol(std::span<const MimicSymbolTemplate> records)
{
    auto symbol = std::make_unique<CMimicObject>();
    symbol->kind = kLibraryKind;
    if (records.empty() || records.front().role == kMimicRoleEnd)
        return symbol;
    const MimicSymbolTemplate& main = records.front();
    symbol->code = main.code;
    symbol->states = {main.states[0], main.states[1], main.states[2], 0};
    symbol->required = true;
    for (const MimicSymbolTemplate& record : records.subspan(1)) {
        if (record.role == kMimicRoleEnd)
            break;
        symbol->AddPart(BuildElement(record));
    }
    return symbol;
}

void CMimicSymbolLibrary::UpdateAvailability(const CDisplayCharSet& charSet)
{
    for (std::size_t i = 0; i < m_symbols.size(); ++i) {
        const int first = m_symbols[i]->states[0];
        m_available[i] = first == 0 || charSet.IsDefined(first);
    }
}
