#ifndef VORGEN_IGENERATABLE_H
#define VORGEN_IGENERATABLE_H

class VorFormattedStringBuilder;

namespace vorgen {

// Something that writes generated text for a target language: a member's
// fragment (the part code says which) or a whole output file (the file index).
class IGeneratable {
public:
    virtual void generate(int language, int part, VorFormattedStringBuilder& builder) = 0;
    virtual ~IGeneratable() = default;
};

}  // namespace vorgen

#endif
