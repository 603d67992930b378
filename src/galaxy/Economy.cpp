/*
 * Builds the trade tables from JSON documents and answers lookups in them by id and by name. Load
 * empties the tables and then fills economies, commodities and consumables in that order: a
 * commodity names its producing economy and a consumable names its commodity, and both names are
 * resolved through id maps that must be filled by then. A record's id is its position in its
 * vector plus one, which the lookups by id depend on. The tables are file-wide state without
 * locks, so filling has to finish before other threads read them.
 */
#include "galaxy/Economy.h"

#include "core/FileSystem.h"
#include "core/JsonForms.h"
#include "core/JsonUtils.h"
#include "core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

using nlohmann::json;

namespace {
// A record sits at index id - 1, so records may not be erased or reordered once ids have been
// given out.
std::vector<Economy::Commodity> s_commodities;
std::vector<Economy::EconomyType> s_economies;
std::map<uint32_t, Economy::Consumable> s_consumables;
std::map<std::string, uint32_t> s_commodityIds;
std::map<std::string, uint32_t> s_economyIds;
// Every name and language key read; records point into it, so it only grows.
std::set<std::string> s_strings;
// Handed out by reference for ids outside the tables, so these must live as long as the tables do.
const Economy::Commodity s_nullCommodity;
const Economy::EconomyType s_nullEconomy;

// A std::set does not move its elements when it grows, so the returned pointer stays valid.
// Interning an equal string again returns the pointer of the first one.
const char* Intern(const std::string& s) {
    return s_strings.insert(s).first->c_str();
}

fixed ReadFixed(const json& value) {
    fixed f;
    JsonToFixed(value, f);
    return f;
}

// Economy types by name, in key order. Missing keys and wrong types raise
// the JSON library's exceptions.
void LoadEconomies(const json& economies) {
    // A null document gives no economies; commodities loaded after it then get producer 0 and a
    // warning.
    if (economies.is_null())
        return;
    for (const auto& [name, def] : economies.items()) {
        Economy::EconomyType e;
        const json& desc = def.at("description");
        const char* sizes[4] = {"small", "medium", "large", "huge"};
        for (int i = 0; i < 4; i++)
            e.l10n_key[i] = Intern(desc.at(sizes[i]).get<std::string>());
        const json& aff = def.at("affinity");
        e.affinity = {ReadFixed(aff.at("agricultural")), ReadFixed(aff.at("industrial")),
                      ReadFixed(aff.at("metallicity"))};
        const json& gen = def.at("generation");
        e.generation = {ReadFixed(gen.at("agricultural")), ReadFixed(gen.at("industrial")),
                        ReadFixed(gen.at("metallicity")), ReadFixed(gen.at("population")),
                        ReadFixed(gen.at("random"))};
        if (s_economyIds.count(name))
            Log::Warning("double-definition of economy {} in economy/economies.json\n", name);
        e.name = Intern(name);
        // Computed before the push_back, so the first economy gets id 1 and 0 stays free to mean
        // none.
        e.id = uint32_t(s_economies.size() + 1);
        s_economyIds[name] = e.id;
        s_economies.push_back(e);
        Log::Debug(
            "Loaded economy {} (id {})\n\tgeneration: agri. {:.2f} ind. {:.2f} metal. {:.2f} pop. {:.2f} "
            "random {:.2f}\n",
            name, e.id, e.generation.agricultural.AsDouble(), e.generation.industrial.AsDouble(),
            e.generation.metallicity.AsDouble(), e.generation.population.AsDouble(),
            e.generation.random.AsDouble());
    }
}

// numerator/denominator as a fixed; 1 for any other form, and for a zero
// denominator, which would divide by zero.
fixed ReadLegality(const std::string& name, const json& def) {
    auto it = def.find("default_legality");
    // An entry of [3, 4] gives 0.75, while a missing key, a plain number or an array of three
    // gives 1.
    if (it == def.end() || !it->is_array() || it->size() != 2)
        return fixed::FromInt(1);
    const int64_t num = (*it)[0].get<int64_t>();
    const int64_t den = (*it)[1].get<int64_t>();
    if (den == 0) {
        Log::Warning("Commodity {} has a default legality with denominator 0; it stays legal\n", name);
        return fixed::FromInt(1);
    }
    return fixed::FromFraction(num, den);
}

// Fills a record that already has its name and id. Missing keys and wrong types raise JSON
// exceptions, which end the whole load, whereas an unknown input or producer only causes a warning
// and is stored as id 0.
void ReadCommodity(Economy::Commodity& c, const std::string& name, const json& def) {
    c.l10n_key = Intern(def.at("l10n_key").get<std::string>());
    const json& inputs = def.at("inputs");
    // Any other form, such as null, leaves both inputs at id 0.
    if (inputs.is_array()) {
        // A record has room for two inputs; further ones are ignored without a message.
        for (size_t i = 0; i < 2 && i < inputs.size(); i++) {
            const json& in = inputs[i];
            std::string inName;
            fixed amount = fixed::FromInt(1);
            // An input is either a bare name, which means an amount of 1, or a pair of name and
            // amount.
            if (in.is_array()) {
                inName = in.at(0).get<std::string>();
                amount = ReadFixed(in.at(1));
            } else {
                inName = in.get<std::string>();
            }
            const uint32_t id = Economy::GetCommodityId(inName);
            if (id == 0)
                Log::Warning("Commodity {} has invalid input commodity {} (id {})\n", name, inName, i);
            c.inputs[i] = {id, amount};
        }
    }
    const std::string producer = def.at("producer").get<std::string>();
    // Looked up with find because operator[] would add the unknown name to the map.
    auto p = s_economyIds.find(producer);
    c.producer = p == s_economyIds.end() ? 0 : p->second;
    if (c.producer == 0)
        Log::Warning("Commodity {} has invalid producing economy {}\n", name, producer);
    const json& price = def.at("price");
    // A boolean price counts as 1.0 for true and 0.0 for false; a string raises a JSON exception.
    c.price = price.is_boolean() ? (price.get<bool>() ? 1.0f : 0.0f) : price.get<float>();
    c.default_legality = ReadLegality(name, def);
    Log::Debug(
        "Commodity {} ({}) loaded (producer: {}, price: {:.1f}, inputs: {}:{:.1f}, {}:{:.1f}, legality: "
        "{:.0f}%)\n",
        name, c.id, c.producer, c.price, c.inputs[0].id, c.inputs[0].amount.AsDouble(), c.inputs[1].id,
        c.inputs[1].amount.AsDouble(), c.default_legality.AsDouble() * 100.0);
}

// Raises the library's own exception type for a document that is not an object, so the handlers in
// LoadCommodities treat it like a missing key.
const json& CommoditiesOf(const json& document) {
    if (!document.is_object())
        throw json::type_error::create(302, std::string("document is ") + document.type_name(), &document);
    return document.at("commodities");
}

// Two passes, so inputs may name commodities defined later. A name that a
// document defines again is refused: it would read two definitions into one
// record and leave a record without data.
void LoadCommodities(const std::vector<Economy::CommodityDocument>& documents) {
    // Keyed by document index as well as name, because the name alone would also bar the
    // definition that stands. If documents 0 and 1 both define x, only the pair of 1 and x is
    // refused, and document 0 still fills the record.
    std::set<std::pair<size_t, std::string>> refused;
    try {
        for (size_t d = 0; d < documents.size(); d++) {
            for (const auto& [name, def] : CommoditiesOf(*documents[d].document).items()) {
                if (s_commodityIds.count(name)) {
                    Log::Warning("double-definition of commodity {} in {}; the first one stands\n", name,
                                 documents[d].path);
                    refused.insert({d, name});
                    continue;
                }
                Economy::Commodity c;
                // The name serves as language key until ReadCommodity sets the real one in the
                // second pass.
                c.name = c.l10n_key = Intern(name);
                c.id = uint32_t(s_commodities.size() + 1);
                c.default_legality = fixed();
                s_commodityIds[name] = c.id;
                s_commodities.push_back(c);
            }
        }
    } catch (const json::exception& e) {
        // Converted because Init catches std::runtime_error, from which the JSON exceptions do not
        // derive.
        throw std::runtime_error(std::string("error building commodity index") + e.what());
    }
    try {
        for (size_t d = 0; d < documents.size(); d++) {
            for (const auto& [name, def] : CommoditiesOf(*documents[d].document).items()) {
                // Each name that was not refused got its id in the first pass, so id - 1 is a
                // valid index. This pass adds no records, so the reference handed to ReadCommodity
                // stays valid.
                if (!refused.count({d, name}))
                    ReadCommodity(s_commodities[s_commodityIds[name] - 1], name, def);
            }
        }
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("error building commodity data") + e.what());
    }
}

// A broken entry is a warning and skipped: consumables only tune demand.
void LoadConsumables(const json& document) {
    // Indexing a const json object with an absent key is undefined, hence the contains test first.
    const json* list =
        document.is_object() && document.contains("consumables") ? &document["consumables"] : nullptr;
    if (!list || !list->is_object()) {
        Log::Warning("Could not load consumable commodities list from file economy/consumables.json\n");
        return;
    }
    for (const auto& [name, def] : list->items()) {
        const uint32_t id = Economy::GetCommodityId(name);
        if (id == 0) {
            Log::Warning("Commodity {} does not exist (referenced by consumables file)\n", name);
            continue;
        }
        Economy::Consumable c;
        // The values go into a local record, so an entry that fails halfway leaves nothing in the
        // table.
        try {
            const json& random = def.at("random");
            c.randomMin = random.at(0).get<int32_t>();
            c.randomMax = random.at(1).get<int32_t>();
            if (def.contains("locally_produced_min"))
                c.locallyProducedMin = ReadFixed(def["locally_produced_min"]);
        } catch (const json::exception& e) {
            Log::Warning("Consumable {} in economy/consumables.json is malformed and skipped: {}\n", name,
                         e.what());
            continue;
        }
        if (s_consumables.emplace(id, c).second)
            Log::Debug("Loaded consumable data for commodity {} ({}) -> ({}-{}, {:.2f})\n", name, id,
                       c.randomMin, c.randomMax, c.locallyProducedMin.AsDouble());
    }
}

// The interned strings stay, so that name pointers in records copied earlier remain valid.
void Clear() {
    s_commodities.clear();
    s_economies.clear();
    s_consumables.clear();
    s_commodityIds.clear();
    s_economyIds.clear();
}
} // namespace

void Economy::Load(const json& economies, const std::vector<CommodityDocument>& commodityDocuments,
                   const json& consumables) {
    // Without this a second load would number its economies after the old ones and refuse known
    // commodities as double definitions. If a later step throws, the old tables are already gone
    // and the new ones are only partly filled.
    Clear();
    try {
        LoadEconomies(economies);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("Error loading economy/economies.json: ") + e.what());
    }
    LoadCommodities(commodityDocuments);
    LoadConsumables(consumables);
}

void Economy::Init() {
    const json economies = JsonUtils::LoadJsonDataFile("economy/economies.json");
    std::vector<FileSystem::FileInfo> files;
    for (FileSystem::FileEnumerator it(FileSystem::gameDataFiles, "economy/commodities"); !it.Finished();
         it.Next())
        if (it.Current().IsFile())
            files.push_back(it.Current());
    // Ids follow the order of the documents, and so does the choice of which double definition
    // stands. Sorting by path makes both independent of the order in which the files are listed.
    std::sort(files.begin(), files.end(), [](const FileSystem::FileInfo& a, const FileSystem::FileInfo& b) {
        return a.GetPath() < b.GetPath();
    });
    std::vector<json> docs;
    // Without the reserve, a growing vector would move its elements and leave the addresses kept
    // in commodityDocuments dangling.
    docs.reserve(files.size());
    std::vector<CommodityDocument> commodityDocuments;
    for (const FileSystem::FileInfo& f : files) {
        docs.push_back(JsonUtils::LoadJsonDataFile(f.GetPath()));
        commodityDocuments.push_back({f.GetPath(), &docs.back()});
    }
    const json consumables = JsonUtils::LoadJsonDataFile("economy/consumables.json");
    try {
        Load(economies, commodityDocuments, consumables);
    } catch (const std::runtime_error& e) {
        Log::Fatal("Error loading commodity data: {}", e.what());
    }
    Log::Info("Loaded economy info: {} economies, {} commodities ({} consumable)\n\n", s_economies.size(),
              s_commodities.size(), s_consumables.size());
}

const std::vector<Economy::Commodity>& Economy::GetCommodities() {
    return s_commodities;
}

const std::vector<Economy::EconomyType>& Economy::GetEconomies() {
    return s_economies;
}

const std::map<uint32_t, Economy::Consumable>& Economy::GetConsumables() {
    return s_consumables;
}

const Economy::Commodity& Economy::GetCommodityById(uint32_t id) {
    // With five commodities, ids 1 to 5 give elements 0 to 4, and 0 or 6 gives the null record.
    // The reference points into the vector, so it does not outlast the next Load or SetTables.
    return id == 0 || id > s_commodities.size() ? s_nullCommodity : s_commodities[id - 1];
}

const Economy::EconomyType& Economy::GetEconomyById(uint32_t id) {
    return id == 0 || id > s_economies.size() ? s_nullEconomy : s_economies[id - 1];
}

uint32_t Economy::GetCommodityId(const std::string& name) {
    auto it = s_commodityIds.find(name);
    return it == s_commodityIds.end() ? 0 : it->second;
}

// Ids depend on which data files exist and on their order, so the save records the name behind
// each number.
void Economy::ToJson(json& save) {
    json commodity = json::object();
    for (const Commodity& c : s_commodities)
        commodity.emplace(c.name, c.id);
    json economy = json::object();
    for (const EconomyType& e : s_economies)
        economy.emplace(e.name, e.id);
    save["economyData"] = json{{"commodity", std::move(commodity)}, {"economy", std::move(economy)}};
}

void Economy::SetTables(std::vector<Commodity> commodities, std::vector<EconomyType> economies,
                        std::map<uint32_t, Consumable> consumables) {
    // Also empties the name maps, which would otherwise keep names of the replaced tables.
    Clear();
    s_commodities = std::move(commodities);
    s_economies = std::move(economies);
    s_consumables = std::move(consumables);
    // Reads the stored vectors, as the parameters have been moved from. If a name occurs twice,
    // emplace keeps the id of the first commodity, while the assignment for economies keeps the
    // last.
    for (const Commodity& c : s_commodities)
        s_commodityIds.emplace(c.name, c.id);
    for (const EconomyType& e : s_economies)
        s_economyIds[e.name] = e.id;
}
