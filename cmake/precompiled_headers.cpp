// The translation unit that a set of precompiled headers is compiled with;
// the targets that reuse them take what it makes.
