object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    BoxWidth = 2147483648
  end
end
