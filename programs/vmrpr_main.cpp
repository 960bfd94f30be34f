// Entry point of the program. Its work lives in the printutil/ library (vmrpr_main).
int vmrpr_main(int argc, char** argv);
int main(int argc, char** argv) { return vmrpr_main(argc, argv); }
