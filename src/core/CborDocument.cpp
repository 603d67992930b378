#include "core/CborDocument.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/CborSplit.h"
#include "core/CborStringChunks.h"
#include "core/TaskGraph.h"

namespace CborDocument {

namespace {

using Json = nlohmann::json;

// Batches of a split decode per thread: enough that the threads end within
// a small batch of one another, whatever else each of them had to do.
constexpr std::size_t BatchesPerThread = 16;

// Builds the document from the library's CBOR reader as its own DOM builder
// does, with the same values and errors, but counts values and nesting
// against the limits, sizes each array by its count before it is filled,
// appends an entry whose key follows the last one without a search, and
// moves strings, keys and binary items into place instead of copying them.
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DocumentBuilder(Json& root, std::size_t inputBytes, const Limits& limits)
        : m_root(root), m_limits(limits), m_roomBound(std::min(inputBytes, limits.values)) {}

    // Notes the array that opens as the container of that ordinal (counted
    // from 0 in document order).
    void MarkArray(std::size_t ordinal) { m_markOrdinal = ordinal; }
    Json::array_t* Marked() const { return m_marked; }

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(number_integer_t value) { return Put(value); }
    bool number_unsigned(number_unsigned_t value) { return Put(value); }
    bool number_float(number_float_t value, const string_t&) { return Put(value); }
    bool string(string_t& value) { return Put(std::move(value)); }
    bool binary(binary_t& value) { return Put(std::move(value)); }

    bool start_array(std::size_t count) {
        const bool marked = m_opened == m_markOrdinal;
        auto& array = Open(Json::value_t::array, count, "excessive array size: ").get_ref<Json::array_t&>();
        // The array itself, which stays where it is while its value moves.
        if (marked)
            m_marked = &array;
        // Each element still to come is a value of at least one byte, so a
        // damaged count reserves no more than the limit and the input allow.
        if (count != Indefinite)
            array.reserve(std::min(count, m_roomBound - m_counted));
        return true;
    }

    bool start_object(std::size_t count) {
        Open(Json::value_t::object, count, "excessive object size: ");
        return true;
    }

    // Writers put keys in order, so an entry normally goes at the end, where
    // the hint costs no search; the map still places a key out of order, and
    // keeps the entry of a key given again, which then takes the later value.
    bool key(string_t& key) {
        auto& object = m_open.back()->get_ref<Json::object_t&>();
        m_entry = &object.emplace_hint(object.end(), std::move(key), nullptr)->second;
        return true;
    }

    bool end_array() { return Close(); }
    bool end_object() { return Close(); }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    static constexpr std::size_t Indefinite = static_cast<std::size_t>(-1);

    void Count() {
        if (m_counted == m_limits.values)
            throw Refused("the document holds too many values");
        ++m_counted;
    }

    // The value put in its place: the root, the next element of the
    // innermost array or the entry of the key just read.
    template <typename Value>
    Json& Place(Value&& value) {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return m_root;
        }
        Json& container = *m_open.back();
        if (container.is_array())
            return container.get_ref<Json::array_t&>().emplace_back(std::forward<Value>(value));
        *m_entry = Json(std::forward<Value>(value));
        return *m_entry;
    }

    template <typename Value>
    bool Put(Value&& value) {
        Count();
        Place(std::forward<Value>(value));
        return true;
    }

    // An empty array or object in its place, refused past the nesting limit
    // and, as the library refuses it, for a count no container can hold.
    Json& Open(Json::value_t type, std::size_t count, const char* excessive) {
        Count();
        ++m_opened;
        if (m_open.size() >= m_limits.nesting)
            throw Refused("the document nests too deeply");
        Json& container = Place(type);
        m_open.push_back(&container);
        if (count != Indefinite && count > container.max_size())
            throw Json::out_of_range::create(408, excessive + std::to_string(count), &container);
        return container;
    }

    bool Close() {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    const Limits m_limits;
    // No more values than this can follow in all: the limit, and one byte
    // of input each.
    const std::size_t m_roomBound;
    std::size_t m_counted = 0;
    std::vector<Json*> m_open;
    Json* m_entry = nullptr;
    std::size_t m_opened = 0;
    std::size_t m_markOrdinal = std::size_t(-1);
    Json::array_t* m_marked = nullptr;
};

// Every fault throws from the builder, so the reader never returns false.
void Read(std::string_view bytes, DocumentBuilder& builder) {
    Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder, Json::input_format_t::cbor, true);
}

Json DecodeSerial(std::string_view bytes, const Limits& limits) {
    Json document;
    DocumentBuilder builder(document, bytes.size(), limits);
    Read(bytes, builder);
    return document;
}

// Claims batches of a split decode on a worker until none is left.
class BatchTask : public Task {
public:
    explicit BatchTask(const std::function<void()>& claim) : m_claim(claim) {}
    void OnExecute(TaskRange) override { m_claim(); }

private:
    const std::function<void()>& m_claim;
};

// The array's elements in contiguous batches of about equal bytes, several
// for each thread, claimed in turn by the workers and this thread, so that
// whichever is free takes the next and they end together; this thread first
// decodes the document without them (the array left empty). Then the
// elements are moved into the array. Throws whatever a part threw, once
// every batch has ended.
Json DecodeSplit(std::string_view bytes, const Limits& limits, const CborSplit::LongestArray& array,
                 TaskGraph& graph) {
    const std::vector<std::size_t>& at = array.elements;
    const std::size_t count = at.size() - 1;
    const std::size_t workers = graph.GetNumWorkerThreads();
    const std::size_t batchCount = std::min((workers + 1) * BatchesPerThread, count);
    // The first element of each batch, then the end.
    std::vector<std::size_t> firsts(1, 0);
    for (std::size_t batch = 1; batch < batchCount; ++batch) {
        const std::size_t goal = array.head + (array.end - array.head) * batch / batchCount;
        firsts.push_back(
            std::size_t(std::lower_bound(at.begin() + long(firsts.back()), at.end() - 1, goal) - at.begin()));
    }
    firsts.push_back(count);

    std::vector<Json> elements(count);
    const Limits inner{limits.values, limits.nesting - array.depth - 1};
    std::vector<std::exception_ptr> faults(batchCount + 1);
    std::atomic<std::size_t> next{0};
    const std::function<void()> claim = [&] {
        for (std::size_t batch; (batch = next.fetch_add(1, std::memory_order_relaxed)) < batchCount;) {
            try {
                for (std::size_t i = firsts[batch]; i < firsts[batch + 1]; ++i)
                    elements[i] = DecodeSerial(bytes.substr(at[i], at[i + 1] - at[i]), inner);
            } catch (...) {
                faults[batch] = std::current_exception();
            }
        }
    };
    TaskSet* set = new TaskSet;
    for (std::size_t worker = 0; worker < workers; ++worker)
        set->AddTask(new BatchTask(claim));
    TaskSet* handle = graph.QueueTaskSet(set);

    Json document;
    Json::array_t* target = nullptr;
    try {
        std::string rest(bytes.substr(0, array.head));
        rest += char(0x80);
        rest += bytes.substr(array.end);
        DocumentBuilder builder(document, rest.size(), limits);
        builder.MarkArray(array.ordinal);
        Read(rest, builder);
        target = builder.Marked();
    } catch (...) {
        faults[batchCount] = std::current_exception();
    }
    // Every batch is claimed when this returns; a graph that is shutting
    // down drops its tasks unrun, and those claim none.
    claim();
    graph.WaitForTaskSet(handle);
    for (const std::exception_ptr& fault : faults)
        if (fault)
            std::rethrow_exception(fault);
    if (!target)
        throw std::logic_error("the split array was not found");
    *target = std::move(elements);
    return document;
}

} // namespace

Json Decode(std::string_view bytes, const Limits& limits) {
    CborStringChunks::RefuseIndefiniteChunks(bytes);
    return DecodeSerial(bytes, limits);
}

Json Decode(std::string_view bytes, const Limits& limits, TaskGraph& graph) {
    // A document the walk vouches for has no string chunk of indefinite
    // length; any other is checked for them by the serial decode.
    if (graph.GetNumWorkerThreads() > 0 && bytes.size() >= ParallelBytes) {
        const auto array = CborSplit::FindLongestArray(bytes, limits.values, limits.nesting);
        if (array && array->end - array->head >= ParallelBytes && array->elements.size() > 2) {
            try {
                return DecodeSplit(bytes, limits, *array, graph);
            } catch (...) {
                // Decoded again below, to give the serial decode's error.
            }
        }
    }
    return Decode(bytes, limits);
}

} // namespace CborDocument
