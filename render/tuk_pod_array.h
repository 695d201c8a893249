// A plain array of trivially copyable elements that keeps its memory: a new
// size that fits reuses the allocation (and leaves the old contents), a
// larger one replaces it without copying.
#ifndef TUK_POD_ARRAY_H
#define TUK_POD_ARRAY_H

namespace tuk
{
    template <class T> class pod_array
    {
    public:
        pod_array()                            = default;
        pod_array(const pod_array&)            = delete;
        pod_array& operator=(const pod_array&) = delete;
        ~pod_array() { delete[] m_data; }

        // Makes room for cap elements (plus extra_tail spare ones when it has
        // to allocate) and empties the array.
        void capacity(unsigned cap, unsigned extra_tail)
        {
            element_count = 0;
            if(cap <= element_capacity) return;
            delete[] m_data;
            m_data           = nullptr;
            element_capacity = cap + extra_tail;
            if(element_capacity) m_data = new T[element_capacity];
        }

        void allocate(unsigned size, unsigned extra_tail)
        {
            capacity(size, extra_tail);
            element_count = size;
        }

        unsigned size() const { return element_count; }
        unsigned capacity() const { return element_capacity; }
        T* data() { return m_data; }
        const T* data() const { return m_data; }
        T& operator[](unsigned i) { return m_data[i]; }
        const T& operator[](unsigned i) const { return m_data[i]; }

    private:
        unsigned element_count    = 0; // elements in use
        unsigned element_capacity = 0; // elements allocated
        T* m_data                 = nullptr;
    };
}

#endif
