// The application's named settings.
#include "framework/util/PropertyStore.h"

namespace Quib {

namespace {

// Looks up with find because operator[] would insert a missing key and cannot be used on a const
// map. The result type follows the type of theDefault, and the value is returned as a copy.
template <typename Map, typename Value>
Value FindEntry(const Map& theMap, const std::string& theKey, const Value& theDefault)
{
    auto anIt = theMap.find(theKey);
    return anIt == theMap.end() ? theDefault : anIt->second;
}

} // namespace

void PropertyStore::SetString(const std::string& theKey, const std::string& theValue)
{
    mStringProperties[theKey] = theValue;
}

void PropertyStore::SetBoolean(const std::string& theKey, bool theValue)
{
    mBoolProperties[theKey] = theValue;
}

void PropertyStore::SetInteger(const std::string& theKey, int theValue)
{
    mIntProperties[theKey] = theValue;
}

void PropertyStore::SetDouble(const std::string& theKey, double theValue)
{
    mDoubleProperties[theKey] = theValue;
}

bool PropertyStore::AddStringArray(const std::string& theKey, const std::vector<std::string>& theValue)
{
    // emplace leaves an existing entry untouched, and its second result says whether the list was
    // inserted.
    return mStringVectorProperties.emplace(theKey, theValue).second;
}

std::string PropertyStore::GetString(const std::string& theKey) const
{
    // A missing key and a stored empty string give the same result here; GetStringDefault with a
    // distinct default can tell them apart.
    return FindEntry(mStringProperties, theKey, std::string());
}

std::string PropertyStore::GetStringDefault(const std::string& theKey, const std::string& theDefault) const
{
    return FindEntry(mStringProperties, theKey, theDefault);
}

bool PropertyStore::GetBoolean(const std::string& theKey, bool theDefault) const
{
    return FindEntry(mBoolProperties, theKey, theDefault);
}

int PropertyStore::GetInteger(const std::string& theKey, int theDefault) const
{
    // The cast gives FindEntry the value type of the integer map as its result type.
    return FindEntry(mIntProperties, theKey, static_cast<int32_t>(theDefault));
}

int PropertyStore::GetInteger(const std::string& theKey) const
{
    return GetInteger(theKey, 0);
}

double PropertyStore::GetDouble(const std::string& theKey, double theDefault) const
{
    return FindEntry(mDoubleProperties, theKey, theDefault);
}

std::vector<std::string> PropertyStore::GetStringArray(const std::string& theKey) const
{
    return FindEntry(mStringVectorProperties, theKey, std::vector<std::string>());
}

// Each kind has a map of its own, so one key may exist as a string and as an integer at once, and
// the order of these loops does not affect the result. Values whose keys are missing from theOther
// stay as they are.
void PropertyStore::Apply(const PropertyStore& theOther)
{
    for (const auto& [aKey, aValue] : theOther.mStringProperties)
        SetString(aKey, aValue);
    for (const auto& [aKey, aValue] : theOther.mBoolProperties)
        SetBoolean(aKey, aValue);
    for (const auto& [aKey, aValue] : theOther.mIntProperties)
        SetInteger(aKey, aValue);
    for (const auto& [aKey, aValue] : theOther.mDoubleProperties)
        SetDouble(aKey, aValue);
    for (const auto& [aKey, aValue] : theOther.mStringVectorProperties)
        AddStringArray(aKey, aValue);
}

// All five maps must be emptied before a store is reused. A list left behind would block a new one
// under the same key, because AddStringArray keeps the first.
void PropertyStore::Clear()
{
    mStringProperties.clear();
    mBoolProperties.clear();
    mIntProperties.clear();
    mDoubleProperties.clear();
    mStringVectorProperties.clear();
}

} // namespace Quib
