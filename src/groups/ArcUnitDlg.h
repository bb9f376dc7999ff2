#pragma once
// The unit dialog of the arc-protection group (template 278, "ArcQXM Unit Configurator"): the
// unit's type, address and channels, and its protection scheme: the L> and I> groups, the scheme
// and the relay latch, each enabled only where the unit's type allows it. OK rewrites the unit's
// line up to " SF="; a line without "L=" or an empty choice keeps the line as it was.

#include "common/DialogModel.h"
#include "groups/ArcListEntry.h"
#include "groups/ArcUnitLine.h"

#include <string>
#include <vector>

class CParameter;

class CArcUnitDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 278;
    static constexpr int kIdType = 1001;
    static constexpr int kIdAddress = 1002;
    static constexpr int kIdChannels = 1003;
    static constexpr int kIdGroupL = 1004;
    static constexpr int kIdGroupI = 1005;
    static constexpr int kIdScheme = 1006;
    static constexpr int kIdRelayLatch = 1007;
    static constexpr int kIdInfoFrame = -1;
    static constexpr int kIdSchemeFrame = -2;
    static constexpr int kIdTypeLabel = -3;
    static constexpr int kIdAddressLabel = -4;
    static constexpr int kIdChannelsLabel = -5;
    static constexpr int kIdGroupLLabel = -6;
    static constexpr int kIdGroupILabel = -7;
    static constexpr int kIdSchemeLabel = -8;

    struct Setup {
        CParameter* units = nullptr;
        int line = 0;
        std::u16string typeText;
        int address = 0;
        int channels = 0;
        bool relayLatch = false;
        ArcReference groupL;
        ArcReference groupI;
        ArcReference scheme;
        ArcListEntry device;
        std::vector<ArcListEntry> groups;  // QXM_GROUPS, ending with the end entry
        std::vector<ArcListEntry> schemes; // the scheme list of P, or only the end entry
    };

    explicit CArcUnitDlg(Setup setup);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // Fills a list with `entries` and selects the one `selected` names.
    void FillList(int id, const std::vector<ArcListEntry>& entries, const ArcReference& selected);
    const ArcListEntry* SelectedEntry(int id, const std::vector<ArcListEntry>& entries) const;

    Setup m_setup;
};
