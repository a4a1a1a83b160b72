// Utility::Exception: the one exception type of the puzzle model and the player records.
#pragma once

#include <string>

namespace Utility {

// Carries one text, conventionally "Qualified::Name() : complaint". Deliberately not derived from
// std::exception: the program's entry function catches exactly this type and shows what().
class Exception {
public:
    explicit Exception(const char* theMessage);
    explicit Exception(const std::string& theMessage);
    Exception(const Exception& theOther) = default;
    Exception& operator=(const Exception& theOther) = default;
    virtual ~Exception() = default;

    virtual const char* what() const noexcept;

private:
    std::string mMessage;
};

} // namespace Utility
