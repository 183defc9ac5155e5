// The translation unit that GoogleTest and GoogleMock's headers are
// precompiled with; every test target reuses what it makes.
