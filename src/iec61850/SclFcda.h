#pragma once
// One member of a dataset, as an SCL file names it. The texts are views into the text pool of
// the configurator that read the file.

#include <string_view>

struct SclFcda {
    std::u16string_view fc;
    std::u16string_view lnClass;
    std::u16string_view lnInst;
    std::u16string_view prefix;
    std::u16string_view ldInst;
    std::u16string_view doName;
    std::u16string_view daName;
};
