// A state vector written compactly, for the states that wait to be explored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "generation/vector/VectorEngine.h"

namespace quarvo {

// A state is written as its components' slots, in slot order, then the count
// of its other slots (compositions and hidings) that hold events of their
// own, each as its place and value: most of those are Derived, and a state
// then takes one word more than its components.
class VectorPacking {
public:
    explicit VectorPacking(const VectorEngine& vectors) {
        for (std::uint32_t i = 0; i < vectors.Width(); ++i) (vectors.IsComponent(i) ? components_ : others_).push_back(i);
    }
    // The most words a state may take.
    std::size_t MostWords() const { return components_.size() + 1 + 2 * others_.size(); }
    // The words a state will most often take.
    std::size_t FewestWords() const { return components_.size() + 1; }
    // Writes state at out; answers the words written.
    std::size_t Pack(const std::uint32_t* state, std::uint32_t* out) const {
        std::size_t k = 0;
        for (const std::uint32_t slot : components_) out[k++] = state[slot];
        const std::size_t count = k++;
        out[count] = 0;
        for (const std::uint32_t slot : others_) {
            if (state[slot] == VectorEngine::Derived) continue;
            out[k++] = slot;
            out[k++] = state[slot];
            ++out[count];
        }
        return k;
    }
    // Reads the state written at in into state (every slot); answers the words read.
    std::size_t Unpack(const std::uint32_t* in, std::uint32_t* state) const {
        std::size_t k = 0;
        for (const std::uint32_t slot : components_) state[slot] = in[k++];
        for (const std::uint32_t slot : others_) state[slot] = VectorEngine::Derived;
        for (std::uint32_t n = in[k++]; n > 0; --n, k += 2) state[in[k]] = in[k + 1];
        return k;
    }
    // The words of the state written at in.
    std::size_t Words(const std::uint32_t* in) const {
        return components_.size() + 1 + 2 * std::size_t{in[components_.size()]};
    }
    // Calls visit(word, slot) for each value of the state written at in, in
    // the order written: word is its place from in, slot the slot it fills.
    template <typename Visit>
    void Values(const std::uint32_t* in, const Visit& visit) const {
        std::size_t k = 0;
        for (const std::uint32_t slot : components_) visit(k++, slot);
        for (std::uint32_t n = in[k++]; n > 0; --n, k += 2) visit(k + 1, in[k]);
    }

private:
    std::vector<std::uint32_t> components_, others_;
};

}  // namespace quarvo
