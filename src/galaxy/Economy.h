#pragma once

#include "core/Fixed.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The galaxy's trade tables: economy types, commodities and consumables,
// known by 1-based ids (0 means none). Filled once at start-up, read-only
// afterwards, so generation on any thread reads them without locks.
namespace Economy {

struct Commodity {
    struct Input {
        uint32_t id = 0;
        fixed amount;
    };
    uint32_t id = 0;
    uint32_t producer = 0;
    const char* name = "NULL_COMMODITY";
    const char* l10n_key = "NULL_COMMODITY";
    Input inputs[2];
    float price = 0.0f;
    fixed default_legality = fixed::FromInt(1);
};

struct EconomyType {
    struct Affinity {
        fixed agricultural, industrial, metallicity;
    };
    struct Generation {
        fixed agricultural, industrial, metallicity, population, random;
    };
    uint32_t id = 0;
    const char* name = "NULL_ECONOMY";
    // Descriptions for small, medium, large and huge populations.
    const char* l10n_key[4] = {"NULL_ECONOMY", "NULL_ECONOMY", "NULL_ECONOMY", "NULL_ECONOMY"};
    Affinity affinity;
    Generation generation;
};

struct Consumable {
    int32_t randomMin = 0;
    int32_t randomMax = 0;
    fixed locallyProducedMin = fixed::FromInt(1);
};

const std::vector<Commodity>& GetCommodities();
const std::vector<EconomyType>& GetEconomies();
const std::map<uint32_t, Consumable>& GetConsumables();
// The null record for id 0 or an id beyond the table.
const Commodity& GetCommodityById(uint32_t id);
const EconomyType& GetEconomyById(uint32_t id);

// Loads the three data sources of the game data ("economy/economies.json",
// the files of "economy/commodities" and "economy/consumables.json");
// broken economy or commodity data is fatal. Main thread, at start-up.
void Init();

// Builds the tables from documents already read: the economies object, the
// commodity documents in listing order (with their paths, for messages) and
// the consumables document. Throws std::runtime_error for data the tables
// cannot be built from; lesser faults are warnings and the entry is skipped.
struct CommodityDocument {
    std::string path;
    const nlohmann::json* document;
};
void Load(const nlohmann::json& economies, const std::vector<CommodityDocument>& commodityDocuments,
          const nlohmann::json& consumables);

// 0 when no commodity has that name.
uint32_t GetCommodityId(const std::string& name);

// Writes the name-to-id tables under "economyData" of the save document.
void ToJson(nlohmann::json& save);

// Replaces the tables with ones built elsewhere: the small hand-made tables
// of generation tests and benchmarks (the game's own come from Load). Before
// any generation runs; ids must be the 1-based positions; string pointers
// must outlive the tables.
void SetTables(std::vector<Commodity> commodities, std::vector<EconomyType> economies,
               std::map<uint32_t, Consumable> consumables);

} // namespace Economy
