// A test that outlives its time limit is ended by CTest with nothing said of where it waited. Shortly
// before that limit, every thread's stack of the test program and of every program it started (the
// program under test, a child of a plug-in's host) is written to the error stream, so that a wait met
// once on a loaded machine can be read from the run's output.
#pragma once

namespace rapport_blocage {

// Started once by main(); the time limit is the suite's, or KX7_TEST_DELAI_S where a test has its own.
void surveiller();

}  // namespace rapport_blocage
