// Fuzzes the mimic display's reading of its layout from the relay's items: the layout pairs (kind
// and count), the picture, the objects, the framed objects and the live items. The input is the
// pairs' value, then names and values of the items after it in turns, separated by NUL bytes. A
// layout must be built or refused; a built one that is stored must build again from what it wrote.

#include "../FuzzSupport.h"

#include "groups/MimicGroup.h"
#include "model/Device.h"

#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CDevice device;
    auto made = std::make_unique<CMimicGroup>();
    made->SetName("Mimic");
    made->AddTextItem("MimicVersion", "", "1", 0);
    made->AddTextItem("MimicLayout", "", NextPart(input), 0);
    for (int n = 0; n < 300 && !input.empty(); ++n) {
        const std::string_view name = NextPart(input);
        made->AddTextItem(name, "", NextPart(input), 0);
    }
    auto* mimic = static_cast<CMimicGroup*>(device.AddGroup(std::move(made)));
    const int items = mimic->GetItemCount();
    if (!mimic->BuildLayout()) {
        Check(!mimic->IsLayoutValid());
        return 0;
    }
    Check(mimic->IsLayoutValid());
    mimic->SetEdited(true);
    const int stored = mimic->StoreLayout();
    Check(mimic->GetItemCount() == items);
    if (stored != 0)
        Check(mimic->BuildLayout());
    return 0;
}
