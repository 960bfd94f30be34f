// The translation unit that the test binaries' precompiled header is made from.
