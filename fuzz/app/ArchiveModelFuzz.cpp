// Fuzzes the reading of an old archive into the document: any bytes must end in a model read whole
// or in an empty model with the user told, never in a crash or a model built from more than the
// archive holds.

#include "../FuzzSupport.h"

#include "app/document/Morvex3Doc.h"
#include "model/ParamGroup.h"
#include "shell/ArchiveReader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMorvex3Doc doc;
    CArchiveReader archive(std::string(reinterpret_cast<const char*>(data), size));
    const bool read = doc.Serialize(archive);
    Check(read != doc.IsEmpty());
    if (!read) {
        Check(doc.Device().GetGroupCount() == 0);
        return 0;
    }
    // Every group and item took some bytes of the archive.
    std::size_t items = 0;
    for (int g = 0; g < doc.Device().GetGroupCount(); ++g)
        items += std::size_t(doc.Device().GetGroup(g)->GetItemCount());
    Check(std::size_t(doc.Device().GetGroupCount()) + items <= size);
    return 0;
}
