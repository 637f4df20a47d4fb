// A LIFO of values with inline storage for N elements that moves to the heap when it
// outgrows them. Used as the traversal stack of tree queries.
#ifndef PV_GROWABLE_STACK_H
#define PV_GROWABLE_STACK_H

#include <cstring>
#include <type_traits>

#include "common/pvSettings.h"

/// Stack of trivially copyable values T; the first N live in the object itself.
template <typename T, int32 N>
class pvGrowableStack {
    static_assert(std::is_trivially_copyable<T>::value, "values are moved with memcpy when the stack grows");

public:
    pvGrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}

    ~pvGrowableStack() {
        if (m_stack != m_array) {
            pvFree(m_stack);
            m_stack = nullptr;
        }
    }

    // A copy would point into the other object's inline array or share its heap storage.
    pvGrowableStack(const pvGrowableStack&) = delete;
    pvGrowableStack& operator=(const pvGrowableStack&) = delete;

    /// Pushes a value; a full stack doubles its capacity on the heap first.
    void Push(const T& element) {
        if (m_count == m_capacity) {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(pvAlloc(m_capacity * static_cast<int32>(sizeof(T))));
            std::memcpy(static_cast<void*>(m_stack), old, static_cast<size_t>(m_count) * sizeof(T));
            if (old != m_array) {
                pvFree(old);
            }
        }
        m_stack[m_count] = element;
        ++m_count;
    }

    /// Removes and returns the top value; the stack must not be empty (asserted).
    T Pop() {
        pvAssert(m_count > 0);
        --m_count;
        return m_stack[m_count];
    }

    /// Values on the stack.
    int32 GetCount() const { return m_count; }

    /// Values the current storage can hold (N until the first growth).
    int32 GetCapacity() const { return m_capacity; }

    /// True while the values still live in the inline array.
    bool UsesInlineStorage() const { return m_stack == m_array; }

private:
    T* m_stack;
    T m_array[N];
    int32 m_count;
    int32 m_capacity;
};

#endif
