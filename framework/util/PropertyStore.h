// The application's named settings: five maps (strings, booleans, integers, doubles, string lists)
// ordered by key, filled with defaults by the application and then from the properties file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quib {

class PropertyStore {
public:
    using StringMap = std::map<std::string, std::string>;
    using BoolMap = std::map<std::string, bool>;
    using IntMap = std::map<std::string, int32_t>;
    using DoubleMap = std::map<std::string, double>;
    using StringArrayMap = std::map<std::string, std::vector<std::string>>;

    // Every setter inserts the key or replaces its value.
    void SetString(const std::string& theKey, const std::string& theValue);
    void SetBoolean(const std::string& theKey, bool theValue);
    void SetInteger(const std::string& theKey, int theValue);
    void SetDouble(const std::string& theKey, double theValue);
    // A list is stored only under a key that has none yet (a later list never replaces an
    // earlier one); true when it was stored.
    bool AddStringArray(const std::string& theKey, const std::vector<std::string>& theValue);

    // Each getter gives the stored value, or the default (empty, 0) when the key is missing.
    std::string GetString(const std::string& theKey) const;
    std::string GetStringDefault(const std::string& theKey, const std::string& theDefault) const;
    bool GetBoolean(const std::string& theKey, bool theDefault) const;
    int GetInteger(const std::string& theKey, int theDefault) const;
    int GetInteger(const std::string& theKey) const;
    double GetDouble(const std::string& theKey, double theDefault) const;
    std::vector<std::string> GetStringArray(const std::string& theKey) const;

    // Puts every value of theOther into this store as the setters above would, so a file loaded
    // into a scratch store lands here only once it was read whole: its strings, booleans,
    // integers and doubles replace what is here, its lists are added under new keys only.
    void Apply(const PropertyStore& theOther);
    void Clear();

    const StringMap& GetStringProperties() const { return mStringProperties; }
    const BoolMap& GetBoolProperties() const { return mBoolProperties; }
    const IntMap& GetIntProperties() const { return mIntProperties; }
    const DoubleMap& GetDoubleProperties() const { return mDoubleProperties; }
    const StringArrayMap& GetStringVectorProperties() const { return mStringVectorProperties; }

private:
    StringMap mStringProperties;
    BoolMap mBoolProperties;
    IntMap mIntProperties;
    DoubleMap mDoubleProperties;
    StringArrayMap mStringVectorProperties;
};

} // namespace Quib
