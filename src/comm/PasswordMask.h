#pragma once
// Keeps passwords out of everything the port writes down (the trace, the failure dumps, the last
// received bytes that reach the progress log): the value of a set command of a password item
// ("s pwd=..." or the device's own password item) and a line sent as a password answer become
// asterisks. The mask keeps the length, so that offsets in a dump still point at the right bytes.
// The commands sent to the device are never changed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CPasswordMask {
public:
    CPasswordMask();

    // The device's own password items, besides the built-in "pwd".
    void SetPasswordItems(std::vector<std::string> names);
    // One more, kept until the items are set again.
    void AddPasswordItem(std::string_view name);
    bool IsPasswordItem(std::string_view name) const;

    // The next line sent is a password answer (the login dialogue).
    void MarkNextLineAsPassword() { m_answerPending = true; }
    bool IsAnswerPending() const { return m_answerPending; }

    // Bytes are being sent: remembers the password they carry, so that the device's echo of it
    // can be masked too, until other bytes are sent.
    void NoteSent(std::string_view bytes);
    // The last bytes sent carry a password.
    bool SentPassword() const { return !m_secret.empty(); }

    // Masks, in place, every set-command value of a password item and every occurrence of the
    // password last sent (also one cut short at the end of the text).
    void Apply(char* text, size_t length) const;
    void Apply(std::string& text) const { Apply(text.data(), text.size()); }
    // The same for a line about to be sent: a pending password answer is masked whole.
    void ApplyToOutgoing(std::string& line) const;

private:
    void MaskSetCommands(char* text, size_t length) const;
    void MaskSecret(char* text, size_t length) const;
    // The value of a set command of a password item that starts at `pos`: its start and end.
    bool FindPasswordValue(std::string_view text, size_t pos, size_t& valueStart, size_t& valueEnd) const;

    std::vector<std::string> m_items;
    bool m_answerPending = false;
    std::string m_secret;      // the password of the last bytes sent
    std::string m_secretLine;  // those bytes without their line end: a repeat keeps the secret
};
