// Entry point of the program. Its work lives in the caldialog/ library (vmrcldlg_main).
#if VARNEL_HAVE_CALDIALOG
int vmrcldlg_main(int argc, char** argv);
int main(int argc, char** argv) { return vmrcldlg_main(argc, argv); }
#else
int main() { return 0; }
#endif
