// Entry point of the program; the host (game/app/host) owns everything after this.
int main(int, char**) { return 0; }
