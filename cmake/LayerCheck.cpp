// Linked with the whole store library and no widget library: the build of this program fails
// when any part of the store reaches a widget, a window or a dialog.
int main() { return 0; }
