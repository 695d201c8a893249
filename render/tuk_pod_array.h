/// \file
/// Plain arrays of trivially copyable elements that keep their memory.
/// pod_array: a new size that fits reuses the allocation (and leaves the old
/// contents), a larger one replaces it without copying. pod_vector: appends
/// with geometric growth, copying what it holds; clear() keeps the memory.
#ifndef TUK_POD_ARRAY_H
#define TUK_POD_ARRAY_H

namespace tuk
{
    /// An array of trivially copyable T that keeps its memory when it shrinks.
    template <class T> class pod_array
    {
    public:
        /// An empty array without storage.
        pod_array()                            = default;
        pod_array(const pod_array&)            = delete;
        pod_array& operator=(const pod_array&) = delete;
        /// Frees the storage.
        ~pod_array() { delete[] m_data; }

        /// Makes room for cap elements (plus extra_tail spare ones when it has
        /// to allocate) and empties the array.
        void capacity(unsigned cap, unsigned extra_tail)
        {
            element_count = 0;
            if(cap <= element_capacity) return;
            delete[] m_data;
            m_data           = nullptr;
            element_capacity = cap + extra_tail;
            if(element_capacity) m_data = new T[element_capacity];
        }

        /// Sets the size to size elements (contents undefined), reusing the memory when it fits.
        void allocate(unsigned size, unsigned extra_tail)
        {
            capacity(size, extra_tail);
            element_count = size;
        }

        /// Elements in use.
        unsigned size() const { return element_count; }
        /// Elements allocated.
        unsigned capacity() const { return element_capacity; }
        /// The first element.
        T* data() { return m_data; }
        /// The first element.
        const T* data() const { return m_data; }
        /// Element i; no bounds check.
        T& operator[](unsigned i) { return m_data[i]; }
        /// Element i; no bounds check.
        const T& operator[](unsigned i) const { return m_data[i]; }

    private:
        unsigned element_count    = 0; // elements in use
        unsigned element_capacity = 0; // elements allocated
        T* m_data                 = nullptr;
    };

    /// A growing list of trivially copyable T: appends double the memory
    /// when it is full, clear() keeps it.
    template <class T> class pod_vector
    {
    public:
        /// An empty vector without storage.
        pod_vector()                             = default;
        pod_vector(const pod_vector&)            = delete;
        pod_vector& operator=(const pod_vector&) = delete;
        /// Frees the storage.
        ~pod_vector() { delete[] m_data; }

        /// Empties the list; the memory is kept.
        void clear() { m_size = 0; }
        /// Appends v.
        void push_back(const T& v)
        {
            if(m_size == m_capacity) grow();
            m_data[m_size++] = v;
        }

        /// Elements in the list.
        unsigned size() const { return m_size; }
        /// The element at i < size().
        const T& operator[](unsigned i) const { return m_data[i]; }

    private:
        void grow()
        {
            unsigned capacity = m_capacity ? m_capacity * 2 : 64;
            T* data           = new T[capacity];
            for(unsigned i = 0; i < m_size; ++i) data[i] = m_data[i];
            delete[] m_data;
            m_data     = data;
            m_capacity = capacity;
        }

        unsigned m_size     = 0; // elements in use
        unsigned m_capacity = 0; // elements allocated
        T* m_data           = nullptr;
    };
}

#endif
