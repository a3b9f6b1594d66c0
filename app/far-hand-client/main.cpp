// Entry point of far-hand-client.
int main() {
  return 0;
}
