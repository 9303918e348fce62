#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tw::test {

// INSTANTIATE_TEST_SUITE_P's name generator for table rows that carry their
// own name, so the test names show the row.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace tw::test
