/*
 * Keeps waiting input events in order and shrinks them while they wait. Entries join m_waiting
 * through Keep; Drop only marks them, so the places held by the chains, m_lastText and m_lastMouse
 * stay good until Rebuild renumbers everything. Merge, EraseTypedCharacter and CancelPair find
 * their target through those places instead of searching the queue. m_held and m_live have to
 * follow each change to an entry, since they say what still waits.
 */
#include "ui/PendingInput.h"

#include "core/Utf8.h"

#include <utility>

namespace CvGui {

namespace {

// Whether a key's changes, `first` and `more` after it each the other way,
// leave it up.
bool EndsUp(const SDL_Event& first, int more) {
    // An even number of further changes ends as the first did, an odd one the other way: a press
    // with more 1 ends up, and so does a release with more 2.
    return (first.type == SDL_KEYUP) == (more % 2 == 0);
}

} // namespace

PendingInput::Chain* PendingInput::ChainOf(const InputItem& item, Held& held) const {
    switch (item.kind) {
    case InputItem::Kind::Key:
        return &held.keys[item.event.key.keysym.scancode];
    case InputItem::Kind::Button:
        // SDL's button number is a Uint8, so 256 chains cover each value it can take.
        return &held.buttons[item.event.button.button];
    default:
        return nullptr;
    }
}

// Adds an entry's share of the totals or takes it back, so both calls must see the same flags: an
// entry whose flags change while it is counted has to be counted out before and in again after.
void PendingInput::Count(const InputItem& item, Held& held, int by) {
    switch (item.kind) {
    case InputItem::Kind::Key:
        held.editing += item.editing ? by : 0;
        held.modifiers += item.modifier ? by : 0;
        held.textModifiers += item.textModifier ? by : 0;
        break;
    case InputItem::Kind::Text:
        held.text += by;
        break;
    case InputItem::Kind::Button:
        held.buttonChanges += by;
        held.mouse += by;
        break;
    case InputItem::Kind::Pointer:
        held.mouse += by;
        break;
    case InputItem::Kind::Repeat:
    case InputItem::Kind::Other:
        break;
    }
}

void PendingInput::Keep(Entry entry) {
    if (m_waiting.size() >= 2 * Capacity) {
        // Dropped entries stay until the next frame: past twice the bound the
        // queue is rebuilt without them.
        Rebuild([](Entry&) { return false; });
    }
    // Taken after the rebuild above, which renumbers the entries: the links set below must name
    // the place that push_back fills.
    const int index = int(m_waiting.size());
    if (Chain* chain = ChainOf(entry.item, m_held)) {
        entry.previous = chain->last;
        chain->last = index;
        ++chain->count;
        chain->fieldKeys += entry.item.fieldKey ? 1 : 0;
    }
    Count(entry.item, m_held, 1);
    // Noted before this entry's own step, so that an equal m_shortcuts later on means nothing
    // counted there has come since.
    entry.shortcutsBefore = m_shortcuts;
    const InputItem::Kind kind = entry.item.kind;
    if (entry.item.editing || kind == InputItem::Kind::Button)
        ++m_shortcuts;
    // New text opens a piece that later text can join. An entry that orders text closes it, or
    // text typed after that entry would be pulled ahead of it.
    if (kind == InputItem::Kind::Text) {
        m_lastText = index;
        m_textBarrier = false;
    } else if (entry.item.ordersText) {
        m_textBarrier = true;
    }
    if (kind == InputItem::Kind::Button || kind == InputItem::Kind::Pointer)
        m_lastMouse = index;
    m_waiting.push_back(std::move(entry));
    ++m_live;
}

void PendingInput::Append(const InputItem& item, Uint64 order) {
    // The text is copied out because a merged piece can outgrow the fixed buffer of an SDL event.
    // Both places start as the event's own; merging moves only `last`.
    Entry entry{item, item.kind == InputItem::Kind::Text ? item.event.text.text : "", order, order};
    Keep(std::move(entry));
}

// Marks instead of erasing, as erasing would shift the places other entries are known by. The
// index must name a live entry, or the totals go down twice.
void PendingInput::Drop(int index) {
    Entry& entry = m_waiting[size_t(index)];
    entry.dropped = true;
    if (Chain* chain = ChainOf(entry.item, m_held)) {
        if (chain->last == index)
            chain->last = entry.previous;
        --chain->count;
        chain->fieldKeys -= entry.item.fieldKey ? 1 : 0;
    }
    Count(entry.item, m_held, -1);
    // Earlier text is not looked up again: the next text starts an entry of its own, and until
    // then a Backspace finds nothing to erase.
    if (m_lastText == index)
        m_lastText = -1;
    if (m_lastMouse == index)
        m_lastMouse = -1;
    --m_live;
}

bool PendingInput::Merge(const InputItem& item, Uint64 order) {
    switch (item.kind) {
    case InputItem::Kind::Text:
        if (m_lastText < 0 || m_textBarrier)
            return false;
        m_waiting[size_t(m_lastText)].text += item.event.text.text;
        return true;
    case InputItem::Kind::Pointer:
        // A button as the last mouse entry blocks the merge: a move made after a click must not
        // take effect before it.
        if (m_lastMouse < 0 || m_waiting[size_t(m_lastMouse)].item.kind != InputItem::Kind::Pointer)
            return false;
        m_waiting[size_t(m_lastMouse)].item = item;
        m_waiting[size_t(m_lastMouse)].last = order;
        return true;
    case InputItem::Kind::Key:
        break;
    default:
        return false;
    }
    const Chain& chain = m_held.keys[item.event.key.keysym.scancode];
    if (chain.count == 0)
        return false;
    Entry& last = m_waiting[size_t(chain.last)];
    // A key no field acts on: its changes beyond a press and a release
    // cancel in pairs (its text goes on its own); a modifier's, unless what
    // it changes came between.
    if (chain.count >= 2 && chain.fieldKeys == 0 && !item.fieldKey && last.more == 0 &&
        (!item.modifier || last.shortcutsBefore == m_shortcuts)) {
        // With a press and a release waiting, a new press removes the release and is spent itself:
        // the first press remains, and the key is still down.
        Drop(chain.last);
        return true;
    }
    // A tap right after a tap of the same key, nothing between: one entry
    // with a count. The release completes it; the press waits till then.
    if (item.event.type != SDL_KEYUP || last.item.event.type != SDL_KEYDOWN || last.more != 0 ||
        last.order + 1 != order || last.previous < 0)
        return false;
    // For a key a field acts on, take events 5 press, 6 release, 7 press, 8 release. At 8, `last`
    // is 7 and `before` is 6, which ends up: 7 is dropped, and 6 now stands for release, press,
    // release, with more 2 and last 8.
    Entry& before = m_waiting[size_t(last.previous)];
    if (before.last + 1 != last.order || !EndsUp(before.item.event, before.more))
        return false;
    // The item describes only the entry's current change, so the flags are kept beside it for
    // Advance to give back to each later press.
    before.tapEditing = before.tapEditing || before.item.editing || last.item.editing;
    before.tapFieldKey = before.tapFieldKey || before.item.fieldKey || last.item.fieldKey;
    Drop(chain.last);
    before.more += 2;
    before.last = order;
    return true;
}

bool PendingInput::EraseTypedCharacter() {
    if (m_lastText < 0 || m_textBarrier)
        return false;
    std::string& text = m_waiting[size_t(m_lastText)].text;
    // Its last character goes whole, continuation bytes and all.
    text.resize(text.empty() ? 0 : Utf8::CutLength(text, text.size() - 1));
    if (text.empty())
        Drop(m_lastText);
    return true;
}

std::optional<bool> PendingInput::CancelPair(const InputItem& item) {
    // Whether the last two waiting changes of a chain may cancel.
    const auto cancels = [this](const Chain& chain) {
        // Changes of a key alternate, so dropping two neighbours leaves its final state alone.
        // Entries with merged taps stay out, as each stands for more than one change.
        return chain.count >= 2 && chain.fieldKeys == 0 && m_waiting[size_t(chain.last)].more == 0 &&
               m_waiting[size_t(m_waiting[size_t(chain.last)].previous)].more == 0;
    };
    Chain* own = ChainOf(item, m_held);
    if (own && !item.fieldKey && own->count >= 2 && own->fieldKeys == 0 &&
        m_waiting[size_t(own->last)].more == 0) {
        Drop(own->last);
        return true;
    }
    Chain* longest = nullptr;
    for (Chain& chain : m_held.keys)
        if (cancels(chain) && (!longest || chain.count > longest->count))
            longest = &chain;
    for (Chain& chain : m_held.buttons)
        if (cancels(chain) && (!longest || chain.count > longest->count))
            longest = &chain;
    if (!longest)
        return std::nullopt;
    // The first call moves longest->last back to the entry before, so the second call takes the
    // other half of the pair.
    Drop(longest->last);
    Drop(longest->last);
    return false;
}

PendingInput::Entry PendingInput::TakeOldest() {
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        Entry& entry = m_waiting[i];
        if (entry.dropped)
            continue;
        Entry oldest = entry;
        oldest.more = 0;
        if (entry.more == 0) {
            Drop(int(i));
        } else {
            // Advance alters the flags these totals go by, so the entry is counted out as it was
            // and in again as it becomes. The chain's count stays, since it counts entries, not
            // changes.
            Count(entry.item, m_held, -1);
            m_held.keys[entry.item.event.key.keysym.scancode].fieldKeys -= entry.item.fieldKey ? 1 : 0;
            Advance(entry);
            Count(entry.item, m_held, 1);
            m_held.keys[entry.item.event.key.keysym.scancode].fieldKeys += entry.item.fieldKey ? 1 : 0;
        }
        return oldest;
    }
    return {};
}

bool PendingInput::Advance(Entry& entry) {
    if (entry.more == 0)
        return false;
    --entry.more;
    SDL_Event& event = entry.item.event;
    event.type = event.type == SDL_KEYDOWN ? SDL_KEYUP : SDL_KEYDOWN;
    event.key.state = event.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    entry.item.editing = event.type == SDL_KEYDOWN && entry.tapEditing;
    entry.item.fieldKey = event.type == SDL_KEYDOWN && entry.tapFieldKey;
    entry.item.ordersText = entry.item.editing || entry.item.textModifier;
    return true;
}

void PendingInput::Rebuild(const Visit& visit) {
    std::vector<Entry> entries;
    entries.swap(m_waiting);
    // Keep counts each survivor in again, so a visit sees only what stays ahead of it. m_shortcuts
    // runs on, as Keep stamps the entries anew.
    m_held = Held{};
    m_live = 0;
    m_lastText = m_lastMouse = -1;
    m_textBarrier = false;
    for (Entry& entry : entries) {
        if (entry.dropped)
            continue;
        bool waits = true;
        // An entry with more 2 whose first two changes are handed on stays with its third and more
        // 0.
        while (waits && visit(entry))
            waits = Advance(entry);
        if (waits)
            Keep(std::move(entry));
    }
}

} // namespace CvGui
