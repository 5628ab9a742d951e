object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Width = 1.5e3
  end
end
