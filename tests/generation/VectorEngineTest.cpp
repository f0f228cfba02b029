// The engine on state vectors against the term engine: the same files, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "GenerationTestSupport.h"
#include "ReferenceSemantics.h"
#include "generation/Engine.h"
#include "generation/vector/PackedVector.h"
#include "generation/vector/VectorEngine.h"

namespace quarvo {
namespace {

std::string AutText(const StemStore& store) {
    std::ostringstream out;
    WriteAut(out, store);
    return out.str();
}

struct Mode {
    const char* name;
    GenerationSettings settings;
};

std::vector<Mode> Modes() {
    return {{"entrelacement", test::Interleaving()}, {"maximalité", GenerationSettings{}}, {"CPBR", test::Cpbr()}};
}

// Generates text with the term engine alone and with the vector engine at
// 1, 2 and 7 threads; every STEM and .aut must be the term engine's.
// Answers how many of the runs were on vectors.
int ExpectSameAsTermEngine(const std::string& text, std::int64_t bound) {
    int onVectors = 0;
    for (const Mode& mode : Modes()) {
        GenerationSettings terms = mode.settings;
        terms.maxStates = bound;
        terms.termsOnly = true;
        terms.threads = 1;
        const auto reference = test::GenerateText(text, terms);
        const std::string stem = reference->Text();
        const std::string aut = AutText(reference->store);
        for (int threads : {1, 2, 7}) {
            GenerationSettings vectors = terms;
            vectors.termsOnly = false;
            vectors.threads = threads;
            const auto g = test::GenerateText(text, vectors);
            onVectors += g->result.onVectors ? 1 : 0;
            const bool same =
                g->Text() == stem && AutText(g->store) == aut && g->messages == reference->messages;
            EXPECT_TRUE(same) << mode.name << ", " << threads << " fils\n" << text << "\n--- termes\n" << stem
                              << "--- vecteurs\n" << g->Text();
            if (!same) return -1;
        }
    }
    return onVectors;
}

TEST(VectorEngine, ExamplesGiveTheTermEnginesFiles) {
    int onVectors = 0;
    for (const std::string& text : test::ExampleTexts()) {
        const int n = ExpectSameAsTermEngine(text, 0);
        ASSERT_GE(n, 0);
        onVectors += n;
    }
    EXPECT_GT(onVectors, 0);
}

TEST(VectorEngine, RandomStructuresGiveTheTermEnginesFiles) {
    std::mt19937 rng(20261210);
    int onVectors = 0;
    for (int i = 0; i < 500; ++i) {
        const int n = ExpectSameAsTermEngine(test::StructuredSpecification(rng), 300);
        ASSERT_GE(n, 0);
        onVectors += n;
    }
    // Every run of a structured root is on vectors.
    EXPECT_EQ(onVectors, 500 * 3 * 3);
}

TEST(VectorEngine, RandomSpecificationsGiveTheTermEnginesFiles) {
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) ASSERT_GE(ExpectSameAsTermEngine(test::RandomSpecification(rng), 300), 0);
}

// A packed vector comes back slot for slot, whichever of the compositions'
// and hidings' slots hold events of their own; its words are told from it,
// and each value is visited once, at its slot.
TEST(VectorPacking, AVectorComesBackWhole) {
    test::Compiled c = test::CompileText(test::ExampleText("PHILO.LOT"));
    ASSERT_TRUE(c.ok());
    ActionTable actions;
    Engine engine(actions, StateIdentity{Semantics::Maximality, true});
    VectorEngine vectors(engine);
    std::vector<std::uint32_t> initial;
    ASSERT_TRUE(vectors.Build(engine.Normalize(engine.Import(c.outcome.compilation->rootBehaviour)), initial));
    const VectorPacking packing(vectors);
    const std::uint32_t width = vectors.Width();
    std::size_t components = 0;
    for (std::uint32_t i = 0; i < width; ++i) components += vectors.IsComponent(i) ? 1 : 0;
    ASSERT_GT(width, components);
    std::mt19937 rng(3);
    std::vector<std::uint32_t> packed(packing.MostWords() * 3), back(width);
    for (int round = 0; round < 200; ++round) {
        // Two states one after the other, as a level holds them.
        std::vector<std::vector<std::uint32_t>> states(2, std::vector<std::uint32_t>(width));
        std::size_t used = 0;
        for (auto& state : states) {
            for (std::uint32_t i = 0; i < width; ++i)
                state[i] = !vectors.IsComponent(i) && rng() % 3 ? VectorEngine::Derived : rng() % 1000;
            const std::size_t words = packing.Pack(state.data(), packed.data() + used);
            EXPECT_EQ(packing.Words(packed.data() + used), words);
            EXPECT_GE(words, packing.FewestWords());
            EXPECT_LE(words, packing.MostWords());
            used += words;
        }
        std::size_t at = 0;
        for (const auto& state : states) {
            std::vector<int> visits(width, 0);
            packing.Values(packed.data() + at, [&](std::size_t word, std::uint32_t slot) {
                ++visits[slot];
                EXPECT_EQ(packed[at + word], state[slot]);
            });
            for (std::uint32_t i = 0; i < width; ++i)
                EXPECT_EQ(visits[i], state[i] == VectorEngine::Derived ? 0 : 1) << "slot " << i;
            at += packing.Unpack(packed.data() + at, back.data());
            EXPECT_EQ(back, state);
        }
        EXPECT_EQ(at, used);
    }
}

}  // namespace
}  // namespace quarvo
