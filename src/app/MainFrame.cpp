#include "app/MainFrame.h"

#include "app/Morvex3Doc.h"

CMainFrame::CMainFrame(CMorvex3Doc& document) : m_document(document) {}
