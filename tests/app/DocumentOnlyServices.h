#pragma once
// The application's services of a settings document's open and nothing else: no splash, no
// plugins.

#include "app/document/DocumentServices.h"

class DocumentOnlyServices : public CDocumentServices {
public:
    explicit DocumentOnlyServices(CMorvex3Doc& document) : CDocumentServices(document, [] { return false; }) {}
    void EnableSplash(bool) override {}
    void ReleasePlugins() override {}
};
