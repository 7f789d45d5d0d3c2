// KX7_Trelvin_Kill: closes a running KX7_Trelvin by its window caption.
int main()
{
    return 0;
}
