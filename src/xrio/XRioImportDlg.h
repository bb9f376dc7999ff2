#pragma once
// "XRio Import": the earth-fault minimum current that the import writes into the earth-fault
// zones, and whether the file's impedances are primary values. Owned by the main frame for its
// lifetime, so that its values are offered again at the next import of the program run.

#include "xrio/XRioDataExchangeDlg.h"

class CXRioImportDlg : public CXRioDataExchangeDlg {
public:
    static constexpr int kTemplateId = 271;
    static constexpr int kIdIoMin = 1332;
    static constexpr int kIdPrimary = 1406;

    CXRioImportDlg();

    double IoMin() const { return m_ioMin; }
    bool Primary() const { return m_primary; }

protected:
    void OnCommand(int id) override;

private:
    double m_ioMin = 0.05;
    bool m_primary = false;
};
