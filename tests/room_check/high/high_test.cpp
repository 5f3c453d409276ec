// The room check's fixture: a test that uses the mid room and the test support.
#include "mid/mid.hpp"
#include "test_support/fake.hpp"
