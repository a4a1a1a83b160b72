// Utility::Exception: the one exception type of the puzzle model and the player records.
#include "puzzle/Exception.h"

namespace Utility {

Exception::Exception(const char* theMessage) : mMessage(theMessage != nullptr ? theMessage : "") { }

Exception::Exception(const std::string& theMessage) : mMessage(theMessage) { }

const char* Exception::what() const noexcept
{
    return mMessage.c_str();
}

} // namespace Utility
