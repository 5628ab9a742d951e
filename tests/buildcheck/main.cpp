// The resources are what is checked; the program only has to link.
int main() { return 0; }
