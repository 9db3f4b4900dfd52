// zorvane: runs the game for one caller as a door of a Unix BBS.
int main() { return 0; }
