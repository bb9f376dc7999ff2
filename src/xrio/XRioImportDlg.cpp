#include "xrio/XRioImportDlg.h"

CXRioImportDlg::CXRioImportDlg() : CXRioDataExchangeDlg(kTemplateId, u"XRio Import")
{
    BindReal(kIdIoMin, m_ioMin, Range{0.005, 20000});
    BindCheck(kIdPrimary, m_primary, u"Import LoadBlock, X and R in primary");
    AddControl(kIdOk, DialogControlKind::Button, u"Import");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CXRioImportDlg::OnCommand(int id)
{
    // The check box is exchanged at once, with the edit beside it; the edit itself at OK.
    if (id == kIdPrimary) {
        ExchangeChanges();
        return;
    }
    CXRioDataExchangeDlg::OnCommand(id);
}
