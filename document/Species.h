#pragma once

#include <array>

// The animals a recording can be of, in the order of the details dialog's chooser and of the
// file's species byte. Unknown is a recording whose species nobody entered.
enum class Species { Unknown, Dog, Cat, Horse, Other };

struct SpeciesName {
    Species species;
    const char* name;
};
constexpr std::array<SpeciesName, 5> kSpeciesNames = {{
    {Species::Unknown, ""},
    {Species::Dog, "Dog"},
    {Species::Cat, "Cat"},
    {Species::Horse, "Horse"},
    {Species::Other, "Other"},
}};
