#pragma once
// Numbers on the wire and in files always use a decimal point. Qt sets the C library's locale
// from the environment when the application object is made; call this right after that.

namespace platform {

void UseCNumericLocale();

} // namespace platform
