#include "cli/text_filter_support.h"

#include <iterator>

namespace tw::cli {

std::string ReadAllInput(Io& io) {
    return std::string(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
}

void OptionPasswordRequest::ShowModal() {
    refusal_ = ObtainPassword(options_, confirm_, io_, context_);
}

}  // namespace tw::cli
