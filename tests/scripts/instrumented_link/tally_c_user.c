/* Calls the shared library from C, compiled without the library's flags, as
 * the C interface's test program is. */
int Tally(int nCount);

int main(void) { return Tally(10) == 55 ? 0 : 1; }
