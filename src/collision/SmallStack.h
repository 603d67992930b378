#pragma once

#include <cstddef>
#include <vector>

// Last-in first-out work list for tree walks: the first N entries live on the
// caller's stack, deeper walks spill into the heap, so no ordinary query
// allocates and no input can make a walk overflow.
template <typename T, size_t N = 64>
class SmallStack {
public:
    bool Empty() const { return m_size == 0; }
    void Push(const T& v) {
        if (m_size < N)
            m_inline[m_size] = v;
        else
            m_spill.push_back(v);
        ++m_size;
    }
    T Pop() {
        --m_size;
        if (m_size < N)
            return m_inline[m_size];
        T v = m_spill.back();
        m_spill.pop_back();
        return v;
    }

private:
    T m_inline[N];
    std::vector<T> m_spill;
    size_t m_size = 0;
};
