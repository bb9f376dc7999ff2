// CParameter: its record in a settings document.

#include "model/Parameter.h"

#include "common/LineTools.h"
#include "model/DocumentRecord.h"
#include "shell/SettingsTextFile.h"

#include <string>

namespace {

// A password item's values as a document keeps them: each element that holds anything is the mask
// (the relay's own mask stays as it is), so that no password is stored in clear.
std::u16string MaskedValues(const CTextLines& values)
{
    return MapTextLinesW(values.GetText(), [](std::u16string_view element) {
        return element.find_first_not_of(u'*') == std::u16string_view::npos ? std::u16string(element)
                                                                              : std::u16string(u"********");
    });
}

} // namespace

bool CParameter::SaveToDocument(CSettingsTextFile& file) const
{
    // A password item is kept as the relay shows it, masked and unchanged: a new password waiting
    // to be written is not stored, and the document never asks to write a mask to the relay.
    const bool password = IsPasswordItem();
    const std::u16string maskedPassword =
        password ? MaskedValues(GetDeviceValueList().GetText().empty() ? GetValueList() : GetDeviceValueList())
                 : std::u16string();
    const uint32_t writeWord = password ? GetWriteAccess() & ~uint32_t(kWriteChanged) : GetWriteAccess();
    SetDocumentFields(file, kDocParameter);
    file.SetValueInt(kDocReadAccess, static_cast<int32_t>(GetReadAccess()));
    file.SetValueInt(kDocWriteAccess, static_cast<int32_t>(writeWord));
    if (password)
        file.SetValue(kDocValue, maskedPassword);
    file.SetValueUtf8(kDocValueType, GetTypeKeyword());
    // The device values go with every item: left out, an older reader could not tell them from
    // the current ones. Empty beside current values, they are written as a blank, which reads
    // back as an empty field.
    if (password)
        file.SetValue(kDocValuePrev, maskedPassword);
    else if (!GetDeviceValueList().GetText().empty())
        file.SetValue(kDocValuePrev, GetDeviceValueList().GetText());
    else if (!GetValueList().GetText().empty())
        file.SetValueUtf8(kDocValuePrev, " ");
    file.SetValueInt(kDocTypeFlags, static_cast<int32_t>(GetTypeFlags()));
    return file.WriteRecord();
}

int CParameter::LoadFromDocument(CSettingsTextFile& file)
{
    if (file.GetRecordType() != kDocParameter)
        return 0;
    TakeDocumentFields(file, kDocParameter);
    SetTypeKeyword(file.GetValueUtf8(kDocValueType, kDocTypeKeywordBuffer));
    const uint32_t readWord = static_cast<uint32_t>(file.GetValueInt(kDocReadAccess));
    const uint32_t writeWord = static_cast<uint32_t>(file.GetValueInt(kDocWriteAccess));
    if (file.HasField(kDocValuePrev) || (writeWord & kWriteWritable) != 0)
        GetDeviceValueList().SetText(file.GetValue(kDocValuePrev));
    else
        // Older documents left the device values out for items not writable when saved: what the
        // document holds is all that is known of the device.
        GetDeviceValueList().Assign(GetValueList());
    // The description as the document holds it, unless the item was saved before it had one.
    ClearReadFlags(kReadDescriptionPending);
    SetReadFlags(readWord & kReadDescriptionPending);
    ApplyInfo();
    SetCondition(GetConditionItem(), file.GetValueInt(kDocDependValue));
    ClearReadFlags(~0u);
    SetReadFlags(readWord);
    ClearWriteFlags(~0u);
    SetWriteFlags(writeWord);
    ClearFormatFlags(~0u);
    SetFormatFlags(static_cast<uint32_t>(file.GetValueInt(kDocTypeFlags)));
    file.ReadRecord();
    return 1;
}
