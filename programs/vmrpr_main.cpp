// Entry point of the program. Its work lives in the printutil/ library (vmrpr_main).
#if VARNEL_HAVE_PRINTUTIL
int vmrpr_main(int argc, char** argv);
int main(int argc, char** argv) { return vmrpr_main(argc, argv); }
#else
int main() { return 0; }
#endif
