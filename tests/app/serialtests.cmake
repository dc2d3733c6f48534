# Read by ctest after the discovered tests (see tests/CMakeLists.txt).
set_tests_properties(JpegPictures.TheProgramStartedOnAProjectReadsEachOfItsPicturesOnce PROPERTIES RUN_SERIAL TRUE)
