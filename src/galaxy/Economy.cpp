#include "galaxy/Economy.h"

namespace {
std::vector<Economy::Commodity> s_commodities;
std::vector<Economy::EconomyType> s_economies;
std::map<uint32_t, Economy::Consumable> s_consumables;
const Economy::Commodity s_nullCommodity;
const Economy::EconomyType s_nullEconomy;
} // namespace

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
    return id == 0 || id > s_commodities.size() ? s_nullCommodity : s_commodities[id - 1];
}

const Economy::EconomyType& Economy::GetEconomyById(uint32_t id) {
    return id == 0 || id > s_economies.size() ? s_nullEconomy : s_economies[id - 1];
}

void Economy::SetTables(std::vector<Commodity> commodities, std::vector<EconomyType> economies,
                        std::map<uint32_t, Consumable> consumables) {
    s_commodities = std::move(commodities);
    s_economies = std::move(economies);
    s_consumables = std::move(consumables);
}
